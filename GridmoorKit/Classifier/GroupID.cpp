#include "Classifier/GroupID.hpp"

// The constants are inline in the header; this file anchors the module's library.
