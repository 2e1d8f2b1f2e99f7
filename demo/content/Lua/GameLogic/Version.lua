-- The content version these scripts belong to (the demo's server set
-- replaces this file, so a downloaded update shows here).
return 1
