// Texts of the project tree that depend on counts and names.

export const traceCountText = (count: number) => `${count} ${count === 1 ? "trace" : "traces"}`;

export const deleteProjectQuestion = (name: string) => `Delete project "${name}"?`;

export const deleteTraceQuestion = (name: string) => `Delete trace "${name}"?`;
