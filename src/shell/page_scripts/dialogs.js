// The page's alert shows a native information message and returns at once; its confirm
// asks a native OK/Cancel question and returns a promise of the answer.
(() => {
  const message = (args) => window.webkit.messageHandlers.kqx.postMessage({ op: "dialog|message", args });
  window.alert = (text) => {
    message({ message: String(text ?? ""), kind: "info" }).catch(() => {});
  };
  window.confirm = (text) =>
    message({ message: String(text ?? ""), kind: "info", buttons: "okCancel" }).then(
      (answer) => answer === true,
      () => false,
    );
})();
