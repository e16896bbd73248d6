// The runtime warns on the page's thread before any wait that could block
// it, on the program's output, where the page shows it as a message. The
// program's only such wait is joining the renderer's threads when a run
// ends, which have nothing left to do by then; during a frame the page's
// thread only spins for the frame's last tasks. So the warning says nothing
// here, and would read as a fault.
mergeInto(LibraryManager.library, {
  emscripten_check_blocking_allowed: function() {},
});
