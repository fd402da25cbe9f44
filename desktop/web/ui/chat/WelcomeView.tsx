// The empty conversation: a greeting, four prompt cards and the model line.
import type { ModelEntry } from "../../engine/service/wire-types";
import { useLanguage } from "../lang/language";
import { SpotlightCard } from "../spotlight/SpotlightCard";
import type { Theme } from "../shared/theme";
import { contextThousands, quickPrompts } from "./chat-values";

export interface WelcomeViewProps {
  model: ModelEntry | null;
  userName: string;
  theme: Theme;
  onPrompt: (prompt: string) => void;
}

export function firstWord(text: string): string {
  return text.trim().split(/\s+/)[0] ?? "";
}

export function WelcomeView({ model, userName, theme, onPrompt }: WelcomeViewProps) {
  const { t } = useLanguage();
  const name = firstWord(userName) || firstWord(t("app.you"));
  const context = contextThousands(model);
  return (
    <div className="welcome">
      <h1 className="welcome-title">{t("chat.welcome", { name })}</h1>
      <p className="welcome-sub">{t("chat.welcomeSub")}</p>
      <div className="prompt-grid">
        {quickPrompts.map((row) => {
          const Icon = row.icon;
          return (
            <SpotlightCard
              key={row.id}
              as="button"
              theme={theme}
              spotlightColor="#5a7cff"
              intensity={0.08}
              borderGlow={0.16}
              spotlightSize={220}
              proximity={80}
              smoothing={0.35}
              grain={0}
              onClick={() => onPrompt(t(row.promptKey))}
            >
              <Icon size={16} />
              <span className="spotlight-label">{t(row.labelKey)}</span>
              <span className="spotlight-hint">{t(row.hintKey)}</span>
            </SpotlightCard>
          );
        })}
      </div>
      <p className="welcome-foot">
        {model ? model.display_name : t("chat.modelUnavailable")}
        {model && context !== null ? " · " + t("chat.context", { n: context }) : null}
      </p>
    </div>
  );
}
