// Marks the run-list rows whose unit the host project no longer has.
#pragma once

class TfrmZentrel;

// Every row whose item's unit the project lacks gets image 2; the others keep theirs.
void CheckRunList(TfrmZentrel& form);
