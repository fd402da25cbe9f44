// The interface's two looks; the controller owns the choice, screens draw it.
export type Theme = "light" | "dark";
