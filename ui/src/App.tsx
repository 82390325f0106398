export function App() {
  return <div className="h-full bg-surface text-ink" />;
}
