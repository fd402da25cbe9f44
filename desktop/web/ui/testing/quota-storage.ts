// Web storage with a size limit, failing like a full browser store.
import { MemoryStorage } from "../../engine/testing/memory-storage";

export class QuotaStorage extends MemoryStorage {
  constructor(public limit: number) {
    super();
  }
  private used(except: string): number {
    let total = 0;
    for (let i = 0; i < this.length; i++) {
      const key = this.key(i)!;
      if (key !== except) total += key.length + (this.getItem(key)?.length ?? 0);
    }
    return total;
  }
  setItem(key: string, value: string): void {
    if (this.used(key) + key.length + String(value).length > this.limit) {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    }
    super.setItem(key, value);
  }
}

export function installQuotaStorage(limit: number): QuotaStorage {
  const storage = new QuotaStorage(limit);
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return storage;
}
