// kesl_web_pre.js - put in front of every program the emcc preset links: the
// standard streams of a kesl program in node and in a web page.
//
// Emscripten's own streams go through console.log, a line at a time, as
// text: a last line without a line end gets one, bytes that are not UTF-8
// change and a zero byte is dropped. Here standard output and error are the
// bytes the program wrote. Under node they go to file descriptors 1 and 2
// and standard input is read from descriptor 0, so a program runs in a pipe
// as its native build does. In a page standard output and error are shown in
// the element with the id "output" (standard error only in the console when
// there is none), and standard input is empty.
(function () {
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
      typeof process.versions.node == 'string';

  // Bytes collected per stream and written in pieces: at a line end, when
  // the piece is long, and when the program ends.
  function byteSink(write) {
    var pending = [];
    function flush() {
      if (pending.length == 0) return;
      var bytes = new Uint8Array(pending);
      pending = [];
      write(bytes);
    }
    function put(byte) {
      if (byte === null) return flush();
      pending.push(byte);
      if (byte == 10 || pending.length >= 4096) flush();
    }
    return {put: put, flush: flush};
  }

  var sinks = [];
  function stream(write) {
    var sink = byteSink(write);
    sinks.push(sink);
    return sink.put;
  }
  function flushAll() { sinks.forEach(function (sink) { sink.flush(); }); }

  var threads = isNode && require('worker_threads');
  if (isNode && threads.isMainThread) {
    // The program runs in a thread of its own, whose stack is as deep as a native main
    // thread's (node's main thread stops JavaScript and WebAssembly at about 1 MB). This
    // thread only waits for it and ends the process with its status. The thread writes
    // and reads the descriptors itself, so the streams stay synchronous.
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
    function writeAll(fd) {
      return function (bytes) {
        for (var done = 0; done < bytes.length;) done += fs.writeSync(fd, bytes, done);
      };
    }
    // Each read of the program takes what one read of descriptor 0 gave, as a
    // native read does: the device asks for one byte at a time, and
    // `undefined` ends its read after the bytes it has.
    var input = new Uint8Array(4096), inputLength = 0, inputNext = 0;
    var inputEnded = false, readEnded = true;
    function refill() {
      for (;;) {
        try {
          return fs.readSync(0, input, 0, input.length, null);
        } catch (e) {
          if (e.code == 'EOF') return 0;
          if (e.code != 'EAGAIN') throw e;
        }
      }
    }
    Module['stdin'] = function () {
      if (inputNext == inputLength) {
        if (inputEnded) return null;
        if (!readEnded) {
          readEnded = true;
          return undefined;
        }
        inputNext = 0;
        inputLength = refill();
        if (inputLength == 0) {
          inputEnded = true;
          return null;
        }
      }
      readEnded = false;
      return input[inputNext++];
    };
    // The program sees the process's environment, as a native one does (Emscripten
    // would give it a fixed one of its own).
    var preRun = Module['preRun'] || [];
    Module['preRun'] = [].concat(preRun, function () {
      if (typeof ENV == 'object') Object.assign(ENV, process.env);
    });
    Module['stdout'] = stream(writeAll(1));
    Module['stderr'] = stream(writeAll(2));
    // The module is read here: Emscripten's loader would fetch() the path,
    // which node's fetch cannot do for a file.
    Module['wasmBinary'] = fs.readFileSync(__filename.replace(/\.js$/, '.wasm'));
  } else {
    var shown = typeof document == 'object' && document.getElementById('output');
    function show(decoder, log) {
      return function (bytes) {
        var text = decoder.decode(bytes, {stream: true});
        if (shown) shown.textContent += text;
        else log(text);
      };
    }
    Module['stdin'] = function () { return null; };
    Module['stdout'] = stream(show(new TextDecoder(), console.log));
    Module['stderr'] = stream(show(new TextDecoder(), console.error));
  }
  var onExit = Module['onExit'];
  Module['onExit'] = function (status) {
    flushAll();
    if (onExit) onExit(status);
  };
  Module['keslFlushStreams'] = flushAll;
})();
