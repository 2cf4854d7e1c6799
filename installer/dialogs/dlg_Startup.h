// The start-up of setup's dialog framework, called once by the program before its first form
// is streamed: the registries exist, and each form unit's registration is followed by its
// dialog component unit's withdrawal, in that order, so that a page becomes known only through
// a dialog component placed on a form.
#pragma once

void StartSetupDialogs();
