// Texts that name Windows say what really happens on Linux when the host runs
// there; the Windows wording stays in the main table. Also the store's notices and other
// texts added since.
import type { TextPair } from "./text-table";

export const linuxTexts: Readonly<Record<string, TextPair>> = {
  "login.point2": ["Token disimpan di keyring sistem", "Tokens stored in the system keyring"],
  "login.footer": ["Corvane Studio {version} · Linux", "Corvane Studio {version} · Linux"],
  "settings.deviceActive": ["Linux · aktif", "Linux · active"],
  "settings.desktopHelp": ["Cara Corvane berjalan di Linux.", "How Corvane runs on Linux."],
  "settings.launchAtLogin": ["Jalankan saat masuk", "Launch at login"],
  "settings.launchAtLoginHelp": [
    "Buka Corvane otomatis saat kamu masuk ke desktop.",
    "Open Corvane automatically when you log in to your desktop.",
  ],
};

export const storeTexts: Readonly<Record<string, TextPair>> = {
  "store.overCap": [
    "Hanya {n} percakapan yang terakhir dipakai yang disimpan di perangkat ini: {titles} akan hilang setelah aplikasi ditutup.",
    "Only the {n} most recently used chats are kept on this device: {titles} will be gone once the app closes.",
  ],
  "store.dropped": [
    "Penyimpanan lokal penuh: {titles} tidak bisa disimpan dan akan hilang setelah aplikasi ditutup.",
    "Local storage is full: {titles} could not be saved and will be gone once the app closes.",
  ],
  "store.imagesShed": [
    "Penyimpanan lokal penuh: gambar di {titles} tidak disimpan; setelah aplikasi dibuka lagi hanya namanya yang tampil.",
    "Local storage is full: the images in {titles} were not saved; after a restart only their names show.",
  ],
  "store.setAside": [
    "Daftar percakapan yang tersimpan tidak bisa dibaca, jadi daftar dimulai kosong. Isinya disimpan terpisah di penyimpanan lokal dengan kunci \u201c{key}\u201d.",
    "The saved chat list could not be read, so the list starts empty. Its text was kept aside in local storage under \u201c{key}\u201d.",
  ],
  "store.more": ["dan {n} lainnya", "and {n} more"],
  "store.dismiss": ["Tutup pemberitahuan", "Dismiss notice"],
  "store.noBackup": [
    "Daftar percakapan yang tak terbaca tidak muat untuk disalin sebelum ditimpa.",
    "The unreadable chat list did not fit to be copied aside before it was replaced.",
  ],
  "store.tooLarge": [
    "Terlalu besar untuk disimpan di perangkat ini: {titles}. Hanya tersedia sampai aplikasi ditutup.",
    "Too large to save on this device: {titles}. Kept only until the app closes.",
  ],
  "app.failure": ["Bagian ini gagal ditampilkan.", "This part could not be shown."],
  "login.openElsewhere": [
    "Buka alamat ini di browser mana pun untuk menyetujui kode:",
    "Open this address in any browser to approve the code:",
  ],
  "login.approveLeadNoBrowser": [
    "Browser tidak dapat dibuka. Masuk ke Corvane di browser mana pun, lalu setujui kode di bawah. Jangan bagikan kode ini.",
    "Your browser could not be opened. Sign in to Corvane in any browser, then approve the code below. Never share the code.",
  ],
  "login.failedTitle": ["Proses masuk tidak selesai", "Sign-in did not finish"],
};
