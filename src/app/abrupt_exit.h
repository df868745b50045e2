#pragma once
// The X server can go away under a running program (it was ended, the
// network to it broke). The toolkit then ends the process with exit() from
// inside its event loop, past Exit. The session registered here still gets
// to run the data steps of Exit from the process's exit handlers, so no
// record typed and no setting is lost.

namespace app {

class Session;

// From now on an exit() of the process that Exit did not come before runs
// session.endWithoutDisplay() first. One session at a time.
void endSessionAtAbruptExit(Session& session);
// The session has ended (or is going): nothing to do at exit any more.
void forgetSessionAtAbruptExit();

} // namespace app
