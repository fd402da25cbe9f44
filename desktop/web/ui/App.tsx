// Root component. The screens mount here as they are built.
export function App() {
  return <div className="app-boot" aria-busy="true" />;
}
