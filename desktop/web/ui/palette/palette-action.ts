// An entry of the command palette: the controller builds the list, the palette filters and runs it.
export type PaletteActionId = "new" | "models" | "skills" | "settings" | "inspector";

export interface PaletteAction {
  id: PaletteActionId;
  label: string;
  detail: string;
  run: () => void;
}
