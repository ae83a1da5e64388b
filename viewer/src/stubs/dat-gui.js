// Phoenix imports dat.GUI for a menu this display turns off
// (enableDatGUIMenu: false). The library puts its style sheet into the page
// the moment it is loaded, which the page's policy refuses (styles come from
// viewer.css alone); the stub keeps it out of the bundle.
export class GUI {
  constructor() {
    throw new Error('the dat.GUI menu is not part of this display');
  }
}
