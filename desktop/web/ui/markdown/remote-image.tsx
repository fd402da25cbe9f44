// An answer's image from a web address. Loading it would tell the address's
// server whatever the model put into it (a prompt-injected answer can carry what
// it read), so it waits behind a placeholder naming the host until the user
// clicks it; each image is loaded on its own click.
import { memo, useState, type MouseEvent } from "react";
import { ImageIcon } from "lucide-react";
import { useLanguage } from "../component-language";

export interface RemoteImageProps {
  src: string;
  alt: string;
}

function hostOf(src: string): string {
  try {
    return new URL(src).host || src;
  } catch {
    return src;
  }
}

export const RemoteImage = memo(function RemoteImage({ src, alt }: RemoteImageProps) {
  const { t } = useLanguage();
  const [wanted, setWanted] = useState(false);
  if (wanted) return <img src={src} alt={alt} loading="lazy" referrerPolicy="no-referrer" />;
  const host = hostOf(src);
  const load = (event: MouseEvent) => {
    // An image inside a link must not open the link as well.
    event.preventDefault();
    event.stopPropagation();
    setWanted(true);
  };
  return (
    <button type="button" className="image-blocked" title={t("chat.imageBlockedTitle", { host })} onClick={load}>
      <ImageIcon size={13} />
      <span>{t("chat.imageBlocked", { host })}</span>
      {alt ? <span className="image-blocked-alt">{alt}</span> : null}
    </button>
  );
});
