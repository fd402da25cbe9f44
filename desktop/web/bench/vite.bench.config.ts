// Builds the bench pages only; the output goes to the folder given by CV_BENCH_OUT.
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { workerOptions } from "../vite-worker";

export default defineConfig({
  plugins: [react()],
  root: fileURLToPath(new URL("..", import.meta.url)),
  base: "./",
  publicDir: false,
  worker: workerOptions,
  build: {
    outDir: process.env.CV_BENCH_OUT ?? "bench-dist",
    emptyOutDir: true,
    rollupOptions: { input: { stream: fileURLToPath(new URL("./markdown-stream.html", import.meta.url)) } },
  },
});
