// The language context as the components read it, and a fixed value of it for
// rendering a component in one language without the provider.
import { translate, localeFor, type Lang } from "./lang/translate";
import type { LanguageContextValue } from "./lang/language";

export { LanguageContext, useLanguage, type LanguageContextValue } from "./lang/language";

export function languageValue(lang: Lang): LanguageContextValue {
  return { lang, setLang: () => {}, t: (key, vars) => translate(lang, key, vars), locale: localeFor(lang) };
}
