// The launcher's own URL scheme and the addresses under it. The scheme's
// name is written here once and everything else is made from it, so that the
// scheme's registration, its handler factory, the cross-origin rules, the
// checks of which document asks and the windows' addresses cannot drift
// apart.

#ifndef LAUNCHER_SRC_SHARED_UI_ORVANTISCHEME_H_
#define LAUNCHER_SRC_SHARED_UI_ORVANTISCHEME_H_

// A macro only so that the addresses below are string literals as well.
#define ORVANTI_SCHEME "orvanti"

// The scheme, registered as a standard scheme.
constexpr char kOrvantiScheme[] = ORVANTI_SCHEME;

// The packaged pages' origin, and the prefix of every packaged page's URL:
// the launcher's own documents.
constexpr char kLauncherOrigin[] = ORVANTI_SCHEME "://launcher";
constexpr char kLauncherDocumentPrefix[] = ORVANTI_SCHEME "://launcher/";

// The installed versions' origin, and its host for the cross-origin rule.
constexpr char kVersionsHost[] = "versions";
constexpr char kVersionsOrigin[] = ORVANTI_SCHEME "://versions";

#endif  // LAUNCHER_SRC_SHARED_UI_ORVANTISCHEME_H_
