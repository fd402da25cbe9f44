// What a Windows executable declares about itself, read from its PE headers: the machine,
// the subsystem and the resources (type/id -> data), enough to check what the linker put in.
const RESOURCE_DIRECTORY = 2;

export function readPeImage(buf) {
  const pe = buf.readUInt32LE(0x3c);
  if (buf.toString("latin1", pe, pe + 4) !== "PE\0\0") throw new Error("not a PE image");
  const coff = pe + 4;
  const machine = buf.readUInt16LE(coff);
  const sectionCount = buf.readUInt16LE(coff + 2);
  const optionalSize = buf.readUInt16LE(coff + 16);
  const opt = coff + 20;
  if (buf.readUInt16LE(opt) !== 0x20b) throw new Error("not a PE32+ image");
  const subsystem = buf.readUInt16LE(opt + 68);
  const dirs = opt + 112;
  const rsrcRva = buf.readUInt32LE(dirs + RESOURCE_DIRECTORY * 8);

  const sections = [];
  for (let i = 0; i < sectionCount; i++) {
    const s = opt + optionalSize + i * 40;
    sections.push({ rva: buf.readUInt32LE(s + 12), size: buf.readUInt32LE(s + 16), raw: buf.readUInt32LE(s + 20) });
  }
  const offsetOf = (rva) => {
    const s = sections.find((x) => rva >= x.rva && rva < x.rva + x.size);
    if (!s) throw new Error(`address ${rva} is in no section`);
    return rva - s.rva + s.raw;
  };

  // Three levels: type, id, language. Named entries are listed by "#name".
  const resources = new Map();
  if (rsrcRva) {
    const base = offsetOf(rsrcRva);
    const entries = (dir) => {
      const count = buf.readUInt16LE(dir + 12) + buf.readUInt16LE(dir + 14);
      return Array.from({ length: count }, (_, i) => {
        const name = buf.readUInt32LE(dir + 16 + i * 8);
        const target = buf.readUInt32LE(dir + 20 + i * 8);
        return { id: name & 0x80000000 ? "#name" : name, dir: target & 0x80000000 ? base + (target & 0x7fffffff) : null, leaf: base + target };
      });
    };
    for (const type of entries(base)) {
      for (const id of entries(type.dir)) {
        const lang = entries(id.dir)[0];
        const dataRva = buf.readUInt32LE(lang.leaf);
        const size = buf.readUInt32LE(lang.leaf + 4);
        const at = offsetOf(dataRva);
        resources.set(`${type.id}/${id.id}`, buf.subarray(at, at + size));
      }
    }
  }
  return { machine, subsystem, resources };
}

export const SUBSYSTEM_WINDOWS_CUI = 3;
export const RT_VERSION = 16;
export const RT_GROUP_ICON = 14;
export const RT_MANIFEST = 24;
