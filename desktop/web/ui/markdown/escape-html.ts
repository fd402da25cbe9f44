/** Escaping for code shown as plain text: the ampersand first, so the entities
 * produced here are not escaped a second time. Single quotes stay as they are. */
export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
