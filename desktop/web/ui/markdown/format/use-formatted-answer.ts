// An answer view's formatted text: asked for at every render, published when the worker is done.
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { formatClient } from "./format-service";
import type { FormattedAnswer } from "./format-client";

let nextKey = 1;

export function useFormattedAnswer(content: string): FormattedAnswer | null {
  const client = formatClient();
  const [key] = useState(() => nextKey++);
  client.format(key, content);
  const subscribe = useCallback((listener: () => void) => client.subscribe(key, listener), [client, key]);
  const snapshot = useCallback(() => client.snapshot(key), [client, key]);
  const answer = useSyncExternalStore(subscribe, snapshot, snapshot);
  useEffect(() => () => client.release(key), [client, key]);
  return answer;
}
