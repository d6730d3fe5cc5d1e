// ScanPace: how the background scan's workers share the processor with the
// frames. In the background they yield to everything else on the machine,
// so a frame never waits for them; at a fair share they run at the
// process's own priority, for when the frames leave the processor free or
// the person waits on the scan's totals.
#pragma once

enum class ScanPace {
    Background,  // at the lowest priority: only time nothing else wants
    Fair,        // at the priority of the thread that started the scan
};
