// The page around the player built for the browser: it downloads the packed data set with a
// progress bar, offers the start panel (the setup dialog's twelve modes, "Fullscreen", Start
// and Exit), makes the sound ready on the Start click, and starts the program with the
// options of the desktop player. A link to a moment, #t=SECONDS, starts the show there (the
// desktop's --from), and during the show a button gives the link to the moment on screen.
// With ?mode=WxH the panel is skipped: a test or capture run on the fixed-step clock without
// sound (fps, from, screenshot=MS,MS,..., benchmark). window.vantrelline is what scripts and
// tests read: done, exitCode, screenshots, messages and status().
'use strict';
(function () {
  const DataPackage = 'vantrelline.data';
  const Program = 'vantrelline.js';
  const DataFolder = '/data';
  const ShotsFolder = '/shots';
  const Soundtrack = 'music.mp3';
  const DefaultTestFps = 60;
  const ResumeWaitMs = 2000;
  const MomentParameter = 't';  // #t=SECONDS
  const MomentStepMs = 100;     // a link's moment: tenths of a second

  const params = new URLSearchParams(location.search);
  const element = (id) => document.getElementById(id);
  const page = window.vantrelline = { done: false, exitCode: null, screenshots: [], messages: [] };

  function show(text, isError) {
    (isError ? console.error : console.log)(text);
    element('output').textContent += text + '\n';
  }

  function showMessage(caption, text, isError) {
    page.messages.push({ caption: caption, text: text, error: isError });
    element('message-caption').textContent = caption;
    element('message-text').textContent = text;
    element('message').hidden = false;
  }

  function finish(exitCode) {
    page.exitCode = exitCode;
    page.done = true;
    element('moment').hidden = true;  // the program's status is gone with it
  }

  const Module = window.Module = {
    canvas: element('canvas'),
    noInitialRun: true,
    print: (text) => show(text, false),
    printErr: (text) => show(text, true),
    showMessage: showMessage,
    onExit: (code) => {
      if (params.has('screenshot')) collectScreenshots();
      finish(code);
    },
    onAbort: (what) => {
      showMessage('Error ...', 'The show stopped: ' + what, true);
      finish(-1);
    },
  };

  page.status = function () {
    return {
      timelineMs: Module._vantrelline_timeline_ms(),
      musicPosition: Module._vantrelline_music_position() >>> 0,
      paused: Module._vantrelline_paused() !== 0,
    };
  };

  // The data set with a progress bar, handed to the program's file system loader.
  async function download() {
    element('download').hidden = false;
    const response = await fetch(DataPackage);
    if (!response.ok) throw new Error(DataPackage + ': ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.length;
      if (total) element('progress').value = received / total;
      element('progress-text').textContent = Math.round(received / 1e6) + ' MB';
    }
    const data = new Uint8Array(received);
    let at = 0;
    for (const part of parts) { data.set(part, at); at += part.length; }
    element('download').hidden = true;
    return data.buffer;
  }

  function loadProgram(dataBuffer) {
    return new Promise((resolve, reject) => {
      Module.getPreloadedPackage = () => dataBuffer;
      Module.onRuntimeInitialized = resolve;
      const script = document.createElement('script');
      script.src = Program;
      script.onerror = () => reject(new Error(Program + ' could not be loaded'));
      document.body.appendChild(script);
    });
  }

  // The soundtrack decoded before the show starts, so the music can start at once.
  function prepareSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      Module.audio = { failure: 'this browser has no Web Audio' };
      return Promise.resolve();
    }
    const context = new Context();
    Module.audio = { context: context, names: [], buffers: [] };
    const bytes = Module.FS.readFile(DataFolder + '/' + Soundtrack);
    return context.decodeAudioData(bytes.buffer).then((buffer) => {
      Module.audio.names.push(Soundtrack);
      Module.audio.buffers.push(buffer);
    }, () => {
      Module.audio.failure = 'the browser cannot decode ' + Soundtrack;
    });
  }

  function collectScreenshots() {
    for (const ms of params.get('screenshot').split(',')) {
      const file = ShotsFolder + '/' + ms + '.png';
      let png = null;
      try {
        const bytes = Module.FS.readFile(file);
        let text = '';
        for (let k = 0; k < bytes.length; k += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(k, k + 0x8000));
        png = 'data:image/png;base64,' + btoa(text);
      } catch (e) {
        show('no picture at ' + ms + ' ms', true);
      }
      page.screenshots.push({ ms: Number(ms), png: png });
    }
  }

  function baseOptions(width, height) {
    return ['--data', DataFolder, '--renderer', 'shader', '--mode', width + 'x' + height];
  }

  // ?mode=WxH&fps=N&from=MS&until=MS&screenshot=MS,MS,...&benchmark
  function testOptions() {
    const [width, height] = params.get('mode').split('x').map(Number);
    const options = baseOptions(width, height).concat(['--windowed']);
    for (const name of ['fps', 'from', 'until']) {
      if (params.has(name)) options.push('--' + name, params.get(name));
    }
    if (params.has('screenshot')) {
      Module.FS.mkdir(ShotsFolder);
      for (const ms of params.get('screenshot').split(',')) options.push('--screenshot', ms + ':' + ShotsFolder + '/' + ms + '.png');
    }
    if (params.has('benchmark')) options.push('--benchmark');
    if (!params.has('fps')) options.push('--fps', String(DefaultTestFps));
    options.push('--no-sound');
    return options;
  }

  // The moment of the page's link (#t=SECONDS, seconds from 0 to the timeline's end) in
  // milliseconds: 0 without one. One that is not a moment of the show is said, and the show
  // starts at its beginning.
  function linkedMomentMs() {
    const text = new URLSearchParams(location.hash.slice(1)).get(MomentParameter);
    if (text === null) return 0;
    const ms = /^\d+(\.\d+)?$/.test(text) ? Math.round(Number(text) * 1000) : NaN;
    const endMs = Module._vantrelline_timeline_end_ms();
    if (ms <= endMs) return ms;
    showMessage('Link', 'The link\'s moment "' + MomentParameter + '=' + text + '" is not a time of the show (0 to ' +
                endMs / 1000 + ' seconds): the show starts at its beginning.', false);
    return 0;
  }

  // The link to the moment on screen, to copy: to the clipboard where the browser allows it,
  // and always into a field beside the button, selected where the clipboard is refused.
  function offerMomentLink() {
    const field = element('moment-link');
    const note = element('moment-note');
    element('moment').hidden = false;
    element('copy-moment').onclick = () => {
      const ms = Math.max(0, page.status().timelineMs);
      const seconds = Math.floor(ms / MomentStepMs) * MomentStepMs / 1000;
      const link = location.href.split('#')[0] + '#' + MomentParameter + '=' + seconds;
      field.value = link;
      field.hidden = false;
      const copied = navigator.clipboard && navigator.clipboard.writeText ? navigator.clipboard.writeText(link)
        : Promise.reject(new Error('no clipboard'));
      copied.then(() => {
        note.textContent = 'Copied.';
        element('canvas').focus();
      }, () => {
        note.textContent = 'Copy the link from the field.';
        field.focus();
        field.select();
      });
    };
  }

  function offerStartPanel(soundReady) {
    const modes = element('modes');
    for (let k = 0; k < Module._vantrelline_mode_count(); ++k) {
      const option = document.createElement('option');
      option.value = k;
      option.textContent = Module.UTF8ToString(Module._vantrelline_mode_text(k));
      modes.appendChild(option);
    }
    modes.value = Module._vantrelline_default_mode();
    const panel = element('start-panel');
    const fromMs = linkedMomentMs();
    if (fromMs > 0) {
      element('start-moment').textContent = 'The link starts the show at ' + fromMs / 1000 + ' s.';
      element('start-moment').hidden = false;
    }
    panel.hidden = false;
    // The drawing context is made while the panel waits (once the panel is on screen), so the
    // Start click does not wait for it; after an early click the program makes it.
    requestAnimationFrame(() => setTimeout(() => {
      if (!panel.hidden) Module._vantrelline_prepare_display();
    }));
    element('exit').onclick = () => {
      panel.hidden = true;
      finish(0);
    };
    panel.onsubmit = (event) => {
      event.preventDefault();
      panel.hidden = true;
      const k = Number(modes.value);
      const fullScreen = element('fullscreen').checked;
      // This click is the gesture the browser asks for before full screen and sound.
      if (fullScreen) element('screen').requestFullscreen().catch(() => {});
      // The context's resume, given up after a while: a browser that blocks sound leaves it
      // pending, and the program then says that the sound cannot start.
      const resumed = Module.audio && Module.audio.context ? Promise.race([
        Module.audio.context.resume().catch(() => {}),
        new Promise((resolve) => setTimeout(resolve, ResumeWaitMs))]) : Promise.resolve();
      const options = baseOptions(Module._vantrelline_mode_width(k), Module._vantrelline_mode_height(k));
      options.push(fullScreen ? '--fullscreen' : '--windowed');
      if (fromMs > 0) options.push('--from', String(fromMs));
      if (params.has('nosound')) options.push('--no-sound');
      element('canvas').focus();
      Promise.all([soundReady, resumed]).then(() => {
        offerMomentLink();
        Module.callMain(options);
      });
    };
  }

  async function run() {
    try {
      await loadProgram(await download());
    } catch (error) {
      element('download').hidden = true;
      showMessage('Runtime error', 'The show could not be downloaded: ' + error.message, true);
      finish(-1);
      return;
    }
    if (params.has('mode')) {
      Module.callMain(testOptions());
      return;
    }
    offerStartPanel(params.has('nosound') ? Promise.resolve() : prepareSound());
  }

  // A link to another moment pasted into this page's address: the page again, for that moment.
  window.addEventListener('hashchange', () => location.reload());

  if (!document.createElement('canvas').getContext('webgl2')) {
    showMessage('Error ...', 'This browser cannot draw the show: it offers no WebGL 2.', true);
    finish(-1);
  } else {
    run();
  }
})();
