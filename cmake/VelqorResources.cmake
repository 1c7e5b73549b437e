# Embedded resources of the plug-in (fonts and logo). Filled in by the theme work.
