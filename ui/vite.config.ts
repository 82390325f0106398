import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The shell serves dist/ at the root of its own URI scheme, so absolute
// "/assets/..." paths resolve there just as they do on a dev server.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Everything is served from memory; one script and one stylesheet.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "node",
    // The stylesheets are read as text by the palette and class-merging tests.
    css: { include: [/palettes\.css/, /styles\.css/] },
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    benchmark: { include: ["src/**/*.bench.ts"] },
  },
});
