import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The build output is embedded into the executable; the page is served from the app's own origin.
export default defineConfig({
  plugins: [react()],
  base: "/",
  publicDir: "public",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: { output: { manualChunks: undefined } },
  },
  test: {
    include: ["engine/**/*.test.ts", "ui/**/*.test.ts", "ui/**/*.test.tsx"],
    environment: "node",
  },
});
