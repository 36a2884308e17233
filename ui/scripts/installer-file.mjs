// The name of the launcher's installer on the download page for the platform the page is built
// for: the self-extracting package on Linux, the setup program on Windows.
export function installerFile(platform = process.platform, arch = process.arch) {
    if (platform === 'win32') return 'Project-Quorvane-Setup.exe';
    return `Project-Quorvane-Setup-linux-${arch === 'arm64' ? 'arm64' : 'x64'}.sh`;
}
