// kesl_web_pre.js - put in front of every program the emcc preset links: the
// standard streams, environment and stack of a kesl program in node and in a
// web page.
//
// Emscripten's own streams go through console.log, a line at a time, as
// text: a last line without a line end gets one, bytes that are not UTF-8
// change and a zero byte is dropped; standard input is read whole lines at a
// time. Under node the program's descriptors 0, 1 and 2 are the process's
// instead: each read and write of the program is one read or write of the
// descriptor, so it runs in a pipe or at a terminal as its native build does.
// In a page standard output and error are shown in the element with the id
// "output" (only in the console when there is none), and standard input is
// empty.
(function () {
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
      typeof process.versions.node == 'string';

  var threads = isNode && require('worker_threads');
  if (isNode && threads.isMainThread) {
    // The program runs in a thread of its own, whose stack is as deep as a native main
    // thread's (node's main thread stops JavaScript and WebAssembly at about 1 MB). This
    // thread only waits for it and ends the process with its status. The program's
    // thread reads and writes the descriptors itself, synchronously.
    Module['noInitialRun'] = true;
    var program = new threads.Worker(__filename, {
      argv: process.argv.slice(2),
      resourceLimits: {stackSizeMb: 16},
      stdin: false,
    });
    program.on('exit', function (status) { process.exit(status); });
    program.on('error', function (error) {
      console.error(error);
      process.exit(1);
    });
  }

  if (isNode) {
    var fs = require('fs');
    // The module is read here: Emscripten's loader would fetch() the path,
    // which node's fetch cannot do for a file.
    Module['wasmBinary'] = fs.readFileSync(__filename.replace(/\.js$/, '.wasm'));
    function retried(call) {
      for (;;) {
        try {
          return call();
        } catch (e) {
          if (e.code == 'EOF') return 0;
          if (e.code != 'EAGAIN') throw e;
        }
      }
    }
    // The streams of descriptors 0 to 2 exist once the runtime is initialised, before
    // main runs; their device operations are replaced by the process's descriptors.
    // The program sees the process's environment, as a native one does (Emscripten
    // would give it a fixed one of its own); the C library reads it while the runtime
    // is initialised.
    Module['preRun'] = [].concat(Module['preRun'] || [], function () {
      if (typeof ENV == 'object') Object.assign(ENV, process.env);
    });
    Module['onRuntimeInitialized'] = function () {
      [0, 1, 2].forEach(function (fd) {
        var stream = FS.getStream(fd);
        if (!stream) return;
        stream.stream_ops = Object.assign({}, stream.stream_ops, {
          read: function (stream, buffer, offset, length) {
            return retried(function () { return fs.readSync(fd, buffer, offset, length, null); });
          },
          write: function (stream, buffer, offset, length) {
            var done = 0;
            while (done < length)
              done += retried(function () {
                return fs.writeSync(fd, buffer, offset + done, length - done);
              });
            return length;
          },
        });
      });
    };
    return;
  }

  // A page: the bytes of each stream decoded as UTF-8 and shown a line at a time (and
  // what is left when the program ends).
  var shown = typeof document == 'object' && document.getElementById('output');
  var flushes = [];
  function stream(log) {
    var decoder = new TextDecoder();
    var pending = [];
    function flush() {
      if (pending.length == 0) return;
      var text = decoder.decode(new Uint8Array(pending), {stream: true});
      pending = [];
      if (shown) shown.textContent += text;
      else log(text);
    }
    flushes.push(flush);
    return function (byte) {
      if (byte === null) return flush();
      pending.push(byte);
      if (byte == 10 || pending.length >= 4096) flush();
    };
  }
  Module['stdin'] = function () { return null; };
  Module['stdout'] = stream(console.log);
  Module['stderr'] = stream(console.error);
  var onExit = Module['onExit'];
  Module['onExit'] = function (status) {
    flushes.forEach(function (flush) { flush(); });
    if (onExit) onExit(status);
  };
})();
