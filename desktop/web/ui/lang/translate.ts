// Language lookup for code outside the component tree. Kept free of React and
// of the engine so the engine can import it; the provider and hook live in
// their own module, and the host's platform is handed in by the entry.
import { translations, type TextPair } from "./text-table";
import { approvalTexts } from "./text-table-tools";
import { linuxTexts, storeTexts } from "./text-table-platform";
import { answerTexts } from "./text-table-answers";
import { routerTexts } from "./text-table-router";

export type Lang = "id" | "en";
export type TextVars = Record<string, string | number>;
/** The system the wording names: some texts say what really happens on Linux. */
export type TextPlatform = "linux" | "windows";

const langStorageKey = "cv.lang";

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

/** "en" only for the exact stored text "en"; anything else, or unreadable storage, is "id". */
export function readStoredLang(): Lang {
  try {
    return storage()?.getItem(langStorageKey) === "en" ? "en" : "id";
  } catch {
    return "id";
  }
}

/** The language engine code reads at the moment it runs. */
export let currentLang: Lang = readStoredLang();

export function setCurrentLang(lang: Lang): void {
  currentLang = lang === "en" ? "en" : "id";
}

/** Sets the language for this run and remembers it; a failing write is ignored. */
export function chooseLang(lang: Lang): void {
  setCurrentLang(lang);
  try {
    storage()?.setItem(langStorageKey, currentLang);
  } catch {
    // The language still changes for this run.
  }
}

// Windows until the entry says otherwise, as outside the desktop shell.
let textPlatform: TextPlatform = "windows";

/** Called by the entry before the first render with the host's platform. */
export function setTextPlatform(platform: TextPlatform): void {
  textPlatform = platform === "linux" ? "linux" : "windows";
}

// The approval-detail labels live in their own table next to the tool runtime's.
const lookup: Readonly<Record<string, TextPair>> = {
  ...approvalTexts,
  ...storeTexts,
  ...answerTexts,
  ...routerTexts,
  ...translations,
};

function pairFor(key: string): TextPair | undefined {
  const has = (table: Readonly<Record<string, TextPair>>) => Object.prototype.hasOwnProperty.call(table, key);
  if (has(linuxTexts) && textPlatform === "linux") return linuxTexts[key];
  return has(lookup) ? lookup[key] : undefined;
}

const placeholder = /\{([^{}]*)\}/g;

/** One pass over the template: inserted values are never scanned again, and
 * `$` patterns in values mean nothing. Unknown placeholders stay as written. */
export function translate(lang: Lang, key: string, vars?: TextVars): string {
  const pair = pairFor(key);
  const text = pair ? (lang === "en" ? pair[1] : pair[0]) : key;
  if (!vars) return text;
  return text.replace(placeholder, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(vars, name) ? String(vars[name]) : whole,
  );
}

/** The member of an [Indonesian, English] pair for the current interface language. */
export function pickByLang(pair: TextPair): string {
  return currentLang === "en" ? pair[1] : pair[0];
}

export function translateCurrent(key: string, vars?: TextVars): string {
  return translate(currentLang, key, vars);
}

export function localeFor(lang: Lang): "en-US" | "id-ID" {
  return lang === "en" ? "en-US" : "id-ID";
}

export function replyLanguageSentence(): string {
  return currentLang === "en"
    ? "The user's interface language is English. Reply in English unless the user clearly asks for another language."
    : "Bahasa antarmuka pengguna adalah Indonesia. Jawab dalam Bahasa Indonesia kecuali pengguna jelas meminta bahasa lain.";
}
