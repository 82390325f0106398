// A TCP telegram device for the window tests: on 127.0.0.1 and a free port, it writes
// the lines that `lines(n)` gives for its n-th tick (counting from 0) to every client,
// every `everyMs`; `lines` answering null closes the client's connection.
import net from "node:net";

export async function startTcpDevice({ lines, everyMs = 50 }) {
  const clients = new Set();
  const server = net.createServer((socket) => {
    clients.add(socket);
    socket.on("error", () => {});
    socket.on("close", () => clients.delete(socket));
    let tick = 0;
    const timer = setInterval(() => {
      const next = lines(tick++);
      if (next === null) {
        clearInterval(timer);
        socket.end();
        return;
      }
      socket.write(next.map((line) => `${line}\n`).join(""));
    }, everyMs);
    socket.on("close", () => clearInterval(timer));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    connections: () => clients.size,
    close: () =>
      new Promise((resolve) => {
        for (const socket of clients) socket.destroy();
        server.close(resolve);
      }),
  };
}
