// The components' language: a context with the language, a bound translate
// and the locale. `setLang` moves the engine's current language at once, so a
// run started in the same tick already uses the new reply-language sentence.
// `languageValue` is a fixed value of it, for rendering a component in one
// language without the provider.
import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { chooseLang, localeFor, readStoredLang, setCurrentLang, translate, type Lang, type TextVars } from "./translate";

export interface LanguageContextValue {
  lang: Lang;
  setLang(lang: Lang): void;
  t(key: string, vars?: TextVars): string;
  locale: "id-ID" | "en-US";
}

export function languageValue(lang: Lang): LanguageContextValue {
  return { lang, setLang: () => {}, t: (key, vars) => translate(lang, key, vars), locale: localeFor(lang) };
}

export const LanguageContext = createContext<LanguageContextValue>(languageValue("id"));

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [lang, setLangState] = useState<Lang>(readStoredLang);

  const setLang = useCallback((next: Lang) => {
    chooseLang(next);
    setLangState(next === "en" ? "en" : "id");
  }, []);

  useLayoutEffect(() => {
    setCurrentLang(lang);
    document.documentElement.lang = lang;
  }, [lang]);

  const value = useMemo<LanguageContextValue>(
    () => ({ lang, setLang, t: (key, vars) => translate(lang, key, vars), locale: localeFor(lang) }),
    [lang, setLang],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  return useContext(LanguageContext);
}
