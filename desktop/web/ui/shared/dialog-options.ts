// What a screen asks the in-page dialog for: one shape for confirm, alert and
// prompt, so screens that take the dialog service's calls as properties name it once.
export type DialogTone = "danger" | "warning" | "info";

export interface DialogOptions {
  title: string;
  body?: string;
  /** Prompt only. */
  placeholder?: string;
  /** Prompt only: the text the field starts with. */
  defaultValue?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  tone?: DialogTone;
  danger?: boolean;
}
