// The fixed drawing path's OpenGL 1.x and GLU calls, which WebGL does not have: the page
// always draws with the shader path, so none of these is ever called; each stops the
// program with its name if one were.
(function () {
  const names = [
    'glAlphaFunc', 'glColor4f', 'glEnd', 'glLoadMatrixf', 'glOrtho', 'glPopMatrix', 'glPushMatrix', 'glRectf',
    'glRotatef', 'glScalef', 'glTexCoord2f', 'glTranslatef', 'glVertex3f', 'gluLookAt', 'gluPerspective',
  ];
  const absent = {};
  for (const name of names) {
    absent[name] = new Function(`throw new Error('${name}: the fixed drawing path does not exist in the browser');`);
  }
  mergeInto(LibraryManager.library, absent);
})();
