import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { workerOptions } from "./vite-worker";

// The build output is embedded into the executable; the page is served from the app's own origin.
export default defineConfig({
  plugins: [react()],
  base: "/",
  publicDir: "public",
  worker: workerOptions,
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
    // A verdict never depends on the machine's speed: a busy machine with two cores may run a
    // heavy render test many times slower than an idle one.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // Vitest gives a starting worker a fixed minute to answer; on a busy machine a worker per
    // core all starting at once can miss it. Half the cores this process may use (its CPU
    // affinity included), at least one.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    setupFiles: ["ui/test-setup.ts"],
  },
});
