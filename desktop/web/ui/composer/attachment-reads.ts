// Turning one pick of files into attachments, with the size, type and count
// limits. Files are read one after another in the order the picker reports
// them, so attachments keep the pick order.
import type { Attachment } from "../../engine/conversation";

export const maxAttachmentBytes = 2_097_152;
export const maxImagesPerMessage = 2;

export type PickKind = "text" | "image";

export interface FileReaders {
  readText(file: File): Promise<string>;
  readDataUrl(file: File): Promise<string>;
}

export const browserReaders: FileReaders = {
  readText: (file) => file.text(),
  readDataUrl: (file) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unreadable")));
      reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
      reader.readAsDataURL(file);
    }),
};

export interface Notice {
  key: string;
  name?: string;
}

export interface PickResult {
  /** The attachments this pick adds, in pick order. */
  added: Attachment[];
  /** The last problem of the pick, or null. */
  notice: Notice | null;
}

/** `attachedImages` is the number of images already attached when the pick is taken. */
export async function readPick(files: readonly File[], kind: PickKind, attachedImages: number, readers: FileReaders): Promise<PickResult> {
  const added: Attachment[] = [];
  let notice: Notice | null = null;
  let images = attachedImages;
  for (const file of files) {
    if (kind === "image") {
      if (!file.type.startsWith("image/")) {
        notice = { key: "composer.notImage", name: file.name };
        continue;
      }
      if (file.size > maxAttachmentBytes) {
        notice = { key: "composer.imageTooBig", name: file.name };
        continue;
      }
      if (images >= maxImagesPerMessage) {
        notice = { key: "composer.maxImages" };
        break;
      }
      try {
        const dataUrl = await readers.readDataUrl(file);
        added.push({ kind: "image", id: crypto.randomUUID(), name: file.name, path: file.name, mime: file.type, dataUrl });
        images += 1;
      } catch {
        notice = { key: "composer.readImageFailed" };
      }
    } else {
      if (file.size > maxAttachmentBytes) {
        notice = { key: "composer.imageTooBig", name: file.name };
        continue;
      }
      try {
        const content = await readers.readText(file);
        added.push({ kind: "text", id: crypto.randomUUID(), name: file.name, path: file.name, content });
      } catch {
        // No notice exists for an unreadable text file; it is left out.
      }
    }
  }
  return { added, notice };
}
