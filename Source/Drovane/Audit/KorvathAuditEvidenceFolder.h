// Where an audit keeps its evidence: the folder named by its evidence switch, or its default folder under the
// saved-data folder.
#pragma once

#include <string>
#include <string_view>

// The value of EvidenceSwitch ("KorvathMultiTrackEvidence="), or SavedDir()/DefaultFolder when the switch is absent
// or empty, made absolute against the process's base folder. Creates the folder with its missing parents; a failure
// shows later as files that were not written.
std::string ResolveKorvathAuditEvidenceFolder(std::string_view EvidenceSwitch, std::string_view DefaultFolder);
