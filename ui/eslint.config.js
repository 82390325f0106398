import { defineConfig } from "eslint/config";
import betterTailwindcss from "eslint-plugin-better-tailwindcss";
import { getDefaultCallees } from "eslint-plugin-better-tailwindcss/api/defaults";
import { MatcherType } from "eslint-plugin-better-tailwindcss/api/types";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const sources = ["src/**/*.{ts,tsx}", "vite.config.ts"];
const tests = ["src/**/*.test.{ts,tsx}", "src/testing/**/*.{ts,tsx}"];

export default defineConfig(
  { ignores: ["dist/"] },
  {
    files: sources,
    extends: [tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // Commands reject with the error text their callers show (see errorText in api/commands.ts).
      "@typescript-eslint/only-throw-error": ["error", { allow: ["string"] }],
      // The type checker's own convention for a parameter a signature needs but the body does not.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    files: tests,
    rules: {
      // act(async () => ...) waits for the effects and promises its callback starts, and fakes of
      // async interfaces answer at once; neither has anything of its own to await.
      "@typescript-eslint/require-await": "off",
      // Fakes of the core reject as the core does: with its error object or a text.
      "@typescript-eslint/prefer-promise-reject-errors": "off",
      // Vitest types its asymmetric matchers (expect.any and the like) as any.
      "@typescript-eslint/no-unsafe-assignment": "off",
    },
  },
  {
    files: sources,
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: sources,
    plugins: { "better-tailwindcss": betterTailwindcss },
    settings: {
      "better-tailwindcss": {
        // The page's stylesheet: Tailwind with the theme's own tokens and component classes.
        entryPoint: "src/styles.css",
        // Class lists composed with mergeClasses are read like className attributes.
        callees: [...getDefaultCallees(), ["mergeClasses", [{ match: MatcherType.String }]]],
      },
    },
    rules: {
      "better-tailwindcss/no-conflicting-classes": "error",
      // The component classes of the stylesheet (btn-ghost, input, select, ...) count as registered.
      "better-tailwindcss/no-unregistered-classes": ["error", { detectComponentClasses: true }],
    },
  },
);
