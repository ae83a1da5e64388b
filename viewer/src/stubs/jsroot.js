// Phoenix imports jsroot only for ROOT geometry files, which this display
// never opens; the stub keeps ROOT's large library out of the bundle.
const unavailable = () => Promise.reject(new Error('ROOT files are not supported by this display'));
export const httpRequest = unavailable;
export const openFile = unavailable;
export const build = () => {
  throw new Error('ROOT geometry is not supported by this display');
};
export const settings = {};
export default { httpRequest, openFile, build, settings };
