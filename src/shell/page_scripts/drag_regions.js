// Drag regions: a primary press directly on an element marked data-drag-region moves the
// window, a double press toggles maximisation. Presses on children or buttons do nothing.
(() => {
  const call = (op) => window.webkit.messageHandlers.kqx.postMessage({ op, args: {} }).catch(() => {});
  document.addEventListener(
    "mousedown",
    (event) => {
      const target = event.target;
      if (event.button !== 0 || !(target instanceof Element)) return;
      if (!target.hasAttribute("data-drag-region") || target.closest("button")) return;
      event.preventDefault();
      call(event.detail === 2 ? "window|internal_toggle_maximize" : "window|start_dragging");
    },
    true,
  );
})();
