// The engine in its Web Worker, spoken to in UCI. One search runs at a
// time: a new one first stops the one that runs and waits for its
// bestmove, so that every "go" gets its own answer.
import { parseBestMove, parseInfo } from './uci.js';

export class Engine {
  constructor(url = 'larkspur.js') {
    this.worker = new Worker(url);
    this.lineHandlers = [];
    this.running = null; // { onInfo, resolve } of the search that runs
    this.queue = Promise.resolve();
    this.options = new Map();
    // Searches asked for before the last cancel() are passed over.
    this.generation = 0;
    this.log = [];
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => console.error('engine:', event.message);
    this.ready = this.start();
  }

  send(line) {
    this.log.push(`> ${line}`);
    this.worker.postMessage(line);
  }

  receive(data) {
    if (typeof data !== 'string') {
      if (data && data.error) console.warn('engine:', data.error);
      return;
    }
    this.log.push(data);
    if (this.log.length > 400) this.log.splice(0, 200);
    for (const handler of [...this.lineHandlers]) handler(data);
    if (this.running === null) return;
    const info = parseInfo(data);
    if (info) {
      this.running.onInfo(info);
      return;
    }
    const best = parseBestMove(data);
    if (best) {
      const { resolve } = this.running;
      this.running = null;
      resolve(best);
    }
  }

  // Resolves with the first line that satisfies `test`.
  waitForLine(test) {
    return new Promise((resolve) => {
      const handler = (line) => {
        if (!test(line)) return;
        this.lineHandlers.splice(this.lineHandlers.indexOf(handler), 1);
        resolve(line);
      };
      this.lineHandlers.push(handler);
    });
  }

  async start() {
    const ok = this.waitForLine((line) => line === 'uciok');
    this.send('uci');
    await ok;
    await this.isReady();
  }

  async isReady() {
    const ready = this.waitForLine((line) => line === 'readyok');
    this.send('isready');
    await ready;
  }

  // Options are sent only when they change, and only between searches.
  setOptions(options) {
    for (const [name, value] of Object.entries(options)) {
      const text = String(value);
      if (this.options.get(name) === text) continue;
      this.options.set(name, text);
      this.send(`setoption name ${name} value ${text}`);
    }
  }

  // Searches `position` ("startpos moves ..." or "fen ... moves ...") with
  // the words of `go`; onInfo gets every info line. Resolves with the
  // bestmove, after the searches asked for before it.
  // A search cancelled before its turn resolves with null.
  search({ position, go, options = {}, onInfo = () => {} }) {
    const generation = this.generation;
    const result = this.queue.then(async () => {
      await this.ready;
      if (generation !== this.generation) return null;
      this.setOptions(options);
      this.send(`position ${position}`);
      const done = new Promise((resolve) => {
        this.running = { onInfo, resolve };
      });
      this.send(`go ${go}`);
      return done;
    });
    this.queue = result.catch(() => {});
    return result;
  }

  // Stops the search that runs, if any: its bestmove still comes.
  stop() {
    if (this.running !== null) this.send('stop');
  }

  // Stops the search that runs and passes over those asked for before.
  cancel() {
    this.generation++;
    this.stop();
  }

  // Stops every search, waiting for the last bestmove; clears the table.
  async newGame() {
    this.cancel();
    const pending = this.queue;
    this.queue = pending.then(async () => {
      await this.ready;
      this.send('ucinewgame');
      await this.isReady();
    });
    return this.queue;
  }
}
