// The update feed and its files, signed the way the desktop updater checks them (minisign
// format: Ed25519 over the BLAKE2b-512 of the file, and a global signature over the trusted
// comment). A fresh signing key per service; `publicKey` is the Base64 of the whole
// public-key file, the form the updater is configured with.
//
//   GET /updates/latest.json        the feed (or a 500, or a stall, by scenario)
//   GET /updates/files/<name>       the offered file (or a tampered or stalled copy)
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";

const b64 = (buf) => Buffer.from(buf).toString("base64");

function newKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const keyId = randomBytes(8);
  const idHex = Buffer.from(keyId).reverse().toString("hex").toUpperCase();
  const file = `untrusted comment: minisign public key ${idHex}\n${b64(Buffer.concat([Buffer.from("Ed"), keyId, raw]))}\n`;
  return { privateKey, keyId, publicKey: b64(file) };
}

/** Base64 of a whole minisign signature file over `file`. */
export function signFile(key, file, trustedComment, { claimKeyId } = {}) {
  const digest = createHash("blake2b512").update(file).digest();
  const signature = sign(null, digest, key.privateKey);
  const globalSig = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), key.privateKey);
  const raw = Buffer.concat([Buffer.from("ED"), claimKeyId ?? key.keyId, signature]);
  return b64(
    `untrusted comment: signature from minisign secret key\n${b64(raw)}\ntrusted comment: ${trustedComment}\n${b64(globalSig)}\n`,
  );
}

/** Scenarios: "ok", "bad-signature", "other-key", "tampered", "version-mismatch",
 * "stalled-feed", "stalled-download", "error500". */
export function createUpdateFeed() {
  const key = newKey();
  const otherKey = newKey();
  let release = null; // { version, notes, date, target, file, scenario }
  const stalled = new Set();

  function comment(version, target) {
    return `timestamp:${Math.floor(Date.now() / 1000)}\tversion:${version}\ttarget:${target}`;
  }

  function signature() {
    const { version, target, file, scenario } = release;
    switch (scenario) {
      case "bad-signature": {
        const sig = Buffer.from(signFile(key, file, comment(version, target)), "base64").toString();
        const lines = sig.split("\n");
        const raw = Buffer.from(lines[1], "base64");
        raw[20] ^= 0xff; // inside the Ed25519 signature
        lines[1] = b64(raw);
        return b64(lines.join("\n"));
      }
      case "other-key":
        return signFile(otherKey, file, comment(version, target), { claimKeyId: otherKey.keyId });
      case "version-mismatch":
        return signFile(key, file, comment("0.0.1", target));
      default:
        return signFile(key, file, comment(version, target));
    }
  }

  const control = {
    publicKey: key.publicKey,
    /** file: Buffer of the offered executable. */
    setRelease({ version, notes = "", date = "2026-12-01T09:00:00Z", target = "linux-x86_64", file, scenario = "ok" }) {
      release = { version, notes, date, target, file: Buffer.from(file), scenario };
    },
    setScenario(scenario) {
      if (release) release.scenario = scenario;
    },
    clearRelease() {
      release = null;
    },
  };

  function feed(baseUrl) {
    return {
      version: release.version,
      notes: release.notes,
      pub_date: release.date,
      platforms: {
        [release.target]: { url: `${baseUrl}/updates/files/corvane-studio-${release.version}`, signature: signature() },
      },
    };
  }

  // `pathname` is beneath the service's path prefix. True when the request was an update path and has been answered (or is being held).
  function handle(req, res, pathname, baseUrl) {
    if (!pathname.startsWith("/updates/")) return false;
    const scenario = release?.scenario;
    const hold = () => {
      stalled.add(res);
      res.once("close", () => stalled.delete(res));
    };
    if (pathname === "/updates/latest.json") {
      if (!release) return (res.writeHead(404).end(), true);
      if (scenario === "error500") return (res.writeHead(500, { "Content-Type": "text/plain" }).end("feed broken"), true);
      if (scenario === "stalled-feed") {
        res.writeHead(200, { "Content-Type": "application/json", "Content-Length": "4096" });
        res.write("{");
        return (hold(), true);
      }
      const body = JSON.stringify(feed(baseUrl));
      res.writeHead(200, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) });
      return (res.end(body), true);
    }
    if (release && pathname === `/updates/files/corvane-studio-${release.version}`) {
      let file = release.file;
      if (scenario === "tampered") {
        file = Buffer.from(file);
        file[file.length >> 1] ^= 0x01;
      }
      res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": file.length });
      if (scenario === "stalled-download") {
        res.write(file.subarray(0, Math.min(file.length, 65536)));
        return (hold(), true);
      }
      return (res.end(file), true);
    }
    res.writeHead(404).end();
    return true;
  }

  function close() {
    for (const res of stalled) res.destroy();
    stalled.clear();
  }

  return { control, handle, close };
}
