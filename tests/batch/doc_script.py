"""The Slurm script of docs/scaling.md, exactly as the doc shows it, and what it asks for."""

import os
import re

from local_slurm import SOURCE_DIR, slurm_seconds

DOC = os.path.join(SOURCE_DIR, "docs", "scaling.md")
# The example paths of the doc's script, the only words a test replaces.
DOC_DEST = "/shared/ev/run1862"
DOC_SPILLS = "/shared/spills/run1862.jsonl"


class DocScript:
    def __init__(self):
        with open(DOC, encoding="utf-8") as f:
            doc = f.read()
        section = re.search(r"^## Slurm\n(.*?)(?=^## )", doc, re.S | re.M)
        if not section:
            raise AssertionError("docs/scaling.md has no Slurm section")
        script = re.search(r"^```bash\n(.*?)^```", section.group(1), re.S | re.M)
        if not script:
            raise AssertionError("the Slurm section of docs/scaling.md shows no bash script")
        self.text = script.group(1)
        for example in (DOC_DEST, DOC_SPILLS):
            if example not in self.text:
                raise AssertionError("the doc's script no longer names its example path " + example)
        self.shards = int(self._find(r"^shards=(\d+)$", "its number of shards"))
        self.forms = self._find(r"--format (\S+)", "its --format")
        self.time_limit = slurm_seconds(self._find(r"^#SBATCH --time=(\S+)$", "its --time"))

    def _find(self, pattern, what):
        found = re.search(pattern, self.text, re.M)
        if not found:
            raise AssertionError("the doc's script no longer shows " + what)
        return found.group(1)

    def write(self, path, spills, dest):
        """The script with its example paths replaced, and nothing else, written to path."""
        with open(path, "w") as f:
            f.write(self.text.replace(DOC_DEST, dest).replace(DOC_SPILLS, spills))
        return path
