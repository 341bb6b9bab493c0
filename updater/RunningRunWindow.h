#pragma once
// The window of the run that holds the installation, as a second start sees it: asked to come to
// the front, so the user who started the updater again finds the run that goes on.

class RunningRunWindow {
public:
    // Asks the shown update window of process `processId` (or the box it shows, which waits for
    // an answer) to come in front of the others. Posted, never waited for. False when that
    // process shows no such window or it could not be asked.
    static bool AskToComeToFront(int processId);
};
