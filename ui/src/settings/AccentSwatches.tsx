import { useRef } from "react";
import { accentNames, useSettings, type AccentName } from "../stores/settings";

const swatchClass: Record<Exclude<AccentName, "custom">, string> = {
  sky: "bg-sky-500",
  emerald: "bg-emerald-500",
  violet: "bg-violet-500",
  rose: "bg-rose-500",
  amber: "bg-amber-500",
};

const paletteAccents = accentNames.filter((name): name is Exclude<AccentName, "custom"> => name !== "custom");

const swatchBase = "h-4 w-4 rounded-full transition-transform hover:scale-110";
const ring = "ring-2 ring-ink-dim ring-offset-2 ring-offset-surface";

/** The five palette swatches and the custom one, which opens the platform colour picker. */
export function AccentSwatches() {
  const accent = useSettings((state) => state.accent);
  const customAccent = useSettings((state) => state.customAccent);
  const picker = useRef<HTMLInputElement>(null);

  const chooseCustom = () => {
    void useSettings.getState().setAccent("custom");
    picker.current?.click();
  };

  return (
    <div role="group" aria-label="Accent color" className="flex items-center gap-2.5">
      {paletteAccents.map((name) => (
        <button
          key={name}
          type="button"
          className={`${swatchBase} ${swatchClass[name]} ${accent === name ? ring : ""}`}
          title={name}
          aria-label={`Accent color: ${name}`}
          aria-pressed={accent === name}
          onClick={() => void useSettings.getState().setAccent(name)}
        />
      ))}
      <button
        type="button"
        className={`${swatchBase} ${accent === "custom" ? ring : ""}`}
        style={{ backgroundColor: customAccent }}
        title="blue"
        aria-label="Accent color: blue"
        aria-pressed={accent === "custom"}
        onClick={chooseCustom}
      />
      <input
        ref={picker}
        type="color"
        className="sr-only"
        tabIndex={-1}
        aria-hidden="true"
        value={customAccent}
        onChange={(event) => void useSettings.getState().setCustomAccent(event.target.value.toLowerCase())}
      />
    </div>
  );
}
