// The host's half of the engine's input and output in WebAssembly, run
// before the program starts (emcc --pre-js). The program reads UCI, xboard
// or console lines as it does natively; here they come
//   - in a Web Worker: each message a string of one or more lines (a
//     message ends a line); null ends the input;
//   - in Node: from standard input.
// Its lines go out the same way: one message each, or one write each to
// standard output. The program takes the lines from the queue below
// through src/driver/host_input.cpp, giving the host a turn while it waits
// and now and then while it thinks.
/* global Module, HEAPU8 */
(function () {
  'use strict';
  const inNode = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string';
  const inWorker = !inNode && typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;

  const lines = [];       // whole lines, as bytes without their line end
  let partial = new Uint8Array(0);  // the bytes of a line not yet ended
  let ended = false;
  let wake = null;        // resolves the program's wait for a line
  let started = !inNode;  // Node's standard input is read once the program asks

  function wakeProgram() {
    if (wake !== null) {
      const w = wake;
      wake = null;
      w();
    }
  }

  // Splits bytes into lines as the native reader does: "\n" ends a line,
  // and so does "\r\n"; a lone "\r" stays in the line.
  function feed(bytes) {
    if (ended) return;
    let text = bytes;
    if (partial.length > 0) {
      text = new Uint8Array(partial.length + bytes.length);
      text.set(partial);
      text.set(bytes, partial.length);
    }
    let start = 0;
    for (let i = text.indexOf(10); i >= 0; i = text.indexOf(10, start)) {
      const end = i > start && text[i - 1] === 13 ? i - 1 : i;
      lines.push(text.slice(start, end));
      start = i + 1;
    }
    partial = text.slice(start);
    wakeProgram();
  }

  // The input has ended: a last line without its line end still counts.
  function finish() {
    if (ended) return;
    if (partial.length > 0) lines.push(partial);
    partial = new Uint8Array(0);
    ended = true;
    wakeProgram();
  }

  function startNodeInput() {
    started = true;
    process.stdin.on('data', (chunk) => feed(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length)));
    process.stdin.on('end', finish);
    process.stdin.on('error', finish);
  }

  // A turn that lets every waiting event in, without the clamping of timers.
  let turnDone = null;
  let turnChannel = null;
  function turn() {
    if (inNode) return new Promise((resolve) => setImmediate(resolve));
    if (turnChannel === null) {
      turnChannel = new MessageChannel();
      turnChannel.port1.onmessage = () => {
        const done = turnDone;
        turnDone = null;
        done();
      };
    }
    return new Promise((resolve) => {
      turnDone = resolve;
      turnChannel.port2.postMessage(0);
    });
  }

  Module.larkspurHost = {
    lineLength() {
      if (!started) startNodeInput();
      if (lines.length > 0) return lines[0].length;
      return ended ? -2 : -1;
    },
    copyLine(buf, size) {
      const line = lines[0];
      HEAPU8.set(line.subarray(0, Math.min(line.length, size - 1)), buf);
    },
    dropLine() {
      lines.shift();
    },
    waitForLine() {
      if (!started) startNodeInput();
      if (lines.length > 0 || ended) return Promise.resolve();
      return new Promise((resolve) => { wake = resolve; });
    },
    turn,
  };

  if (inNode) {
    const fs = require('fs');
    const path = require('path');
    // Node reads the module's .wasm from beside it (no fetch).
    Module.wasmBinary = fs.readFileSync(path.join(__dirname, 'larkspur.wasm'));
    // One write for each line, as the native program makes.
    Module.print = (line) => fs.writeSync(1, line + '\n');
    Module.printErr = (line) => fs.writeSync(2, line + '\n');
  } else if (inWorker) {
    // The worker's address may carry the program's arguments:
    // larkspur.js?args=bench%205 runs the bench to depth 5.
    const args = new URLSearchParams(self.location.search).get('args');
    if (args) Module.arguments = args.split(' ');
    const encoder = new TextEncoder();
    self.onmessage = (event) => {
      if (event.data === null) finish();
      else feed(encoder.encode(String(event.data) + '\n'));
    };
    Module.print = (line) => self.postMessage(line);
    Module.printErr = (line) => self.postMessage({ error: line });
    Module.onExit = (status) => self.postMessage({ exit: status });
  }
})();
