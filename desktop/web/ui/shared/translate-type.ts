// The bound text lookup screens receive: the current language's text of a key.
import type { TextVars } from "../lang/translate";

export type Translate = (key: string, vars?: TextVars) => string;
