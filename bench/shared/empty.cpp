// Keeps the shared benchmark library non-empty before any fixture lands.
