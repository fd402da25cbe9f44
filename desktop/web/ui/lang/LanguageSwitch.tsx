import { useLanguage } from "./language";
import type { Lang } from "./translate";

const choices: readonly [Lang, string][] = [
  ["id", "ID"],
  ["en", "EN"],
];

export function LanguageSwitch({ compact = false }: { compact?: boolean }) {
  const { lang, setLang } = useLanguage();
  return (
    <div className={"lang-switch" + (compact ? " is-compact" : "")} role="group" aria-label="Language">
      {choices.map(([value, label]) => (
        <button
          key={value}
          type="button"
          className={lang === value ? "is-active" : undefined}
          aria-pressed={lang === value}
          onClick={() => setLang(value)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
