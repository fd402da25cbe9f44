// The language context the components read: `lang`, the bound `t` and the
// number locale. The application's provider supplies it; without one the
// components speak Indonesian, as the interface does by default.
import { createContext, useContext } from "react";
import { translate, type Lang, type TextVars } from "./lang/translate";

export interface LanguageContextValue {
  lang: Lang;
  setLang: (lang: Lang) => void;
  t: (key: string, vars?: TextVars) => string;
  locale: string;
}

export function localeFor(lang: Lang): string {
  return lang === "en" ? "en-US" : "id-ID";
}

export function languageValue(lang: Lang, setLang: (lang: Lang) => void = () => {}): LanguageContextValue {
  return { lang, setLang, t: (key, vars) => translate(lang, key, vars), locale: localeFor(lang) };
}

export const LanguageContext = createContext<LanguageContextValue>(languageValue("id"));

export function useLanguage(): LanguageContextValue {
  return useContext(LanguageContext);
}
