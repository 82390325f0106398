// Links that leave the page: a primary click (no Meta or Alt) on a link to http, https,
// mailto or tel that targets "_blank", or is made with Ctrl or Shift held, opens the
// address with the desktop's default application instead of navigating the page.
(() => {
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement || node instanceof SVGAElement);
    if (!link) return;
    const address = link instanceof SVGAElement ? link.href.animVal : link.href;
    if (!address) return;
    const target = link instanceof SVGAElement ? link.target.animVal : link.target;
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(address, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.kqx.postMessage({ op: "opener|open_url", args: { url: url.href } }).catch(() => {});
  });
})();
