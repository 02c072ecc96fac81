"""A Wine prefix of a test's own, made from the tests' shared one in well under a second."""
import os
import shutil
import subprocess


def _skip_temp(folder, names):
    # The shared prefix's temporary folders belong to the programs running in it now: their files
    # come and go while the copy is made, and a new prefix needs none of them, only the folder.
    return names if os.path.basename(folder).lower() == "temp" else []


def _copy_if_there(src, dst):
    try:
        return shutil.copy2(src, dst)
    except FileNotFoundError:
        return dst  # gone between the listing and the copy: a file of a running program


def copy_prefix(template, prefix):
    """Makes `prefix` (a new or empty folder) a copy of `template`: the system folder
    hard-linked, since no test writes there, and everything else copied, so the copy's registry
    and user files are its own."""
    os.makedirs(prefix, exist_ok=True)
    for name in os.listdir(template):
        src, dst = os.path.join(template, name), os.path.join(prefix, name)
        if name == "drive_c":
            os.mkdir(dst)
            for part in os.listdir(src):
                s, d = os.path.join(src, part), os.path.join(dst, part)
                if part == "windows":
                    subprocess.run(["cp", "-al", s, d], check=True)
                elif os.path.isdir(s):
                    shutil.copytree(s, d, symlinks=True, ignore=_skip_temp, copy_function=_copy_if_there)
                else:
                    shutil.copy2(s, d)
        elif os.path.islink(src) or os.path.isfile(src):
            shutil.copy2(src, dst, follow_symlinks=False)
        else:
            shutil.copytree(src, dst, symlinks=True)
